#pragma once

// Everything the texture loader uses in DirectXTex's place, in one include.
#include "image/CodecReader.h"
#include "image/DdsReader.h"
#include "image/FormatUtil.h"
#include "image/HdrReader.h"
#include "image/ImageErrors.h"
#include "image/ScratchImage.h"
#include "image/TgaReader.h"
