"""Generators of the Skyvale demo content: textures, models, actor and world files."""
