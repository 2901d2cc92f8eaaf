// Parameterised tests whose cases carry a name print as that name in GoogleTest's output.
#pragma once

#include <ostream>

namespace skyvale::test
{

template <class Case>
requires requires(const Case& c)
{
    c.name;
}
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace skyvale::test
