// A library that exports one allowed name and two internal ones: the export check must name
// the internal ones (a function of the library's own, the code of a set of standard strings)
// and pass over the allowed name and the code of a set of built-in values.
#include <string>
#include <unordered_set>

#include <sc/EqnKitAPI.h>

namespace sc
{
EQNKIT_API void reserveNamings(unsigned short) {}
} // namespace sc

namespace sl
{
EQNKIT_API int leakedInternal() { return 1; }

// Hidden themselves, they instantiate the sets' code, which the standard library exports.
std::size_t countNames(const char* const* pNames, std::size_t n)
{
    return std::unordered_set<std::string>(pNames, pNames + n).size();
}

std::size_t countValues(const int* pValues, std::size_t n)
{
    return std::unordered_set<int>(pValues, pValues + n).size();
}
} // namespace sl
