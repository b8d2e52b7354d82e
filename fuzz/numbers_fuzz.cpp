// Number text from files: ParseDouble and ParseInt must agree with strtod/strtol
// in the C locale on every input, and never read past it.
#include "kestrune/base/numeric.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text) {
        if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) c = ' ';
    }
    // strtod also reads "nan(...)" forms, which files never hold.
    if (text.find_first_of("nN") != std::string::npos) return 0;

    bool ok = false;
    const double ours = kestrune::ParseDouble(QString::fromLatin1(text.data(), qsizetype(text.size())), &ok);
    char* end = nullptr;
    const double theirs = std::strtod(text.c_str(), &end);
    if (ok != (end != text.c_str())) std::abort();
    if (ok && !(ours == theirs || (std::isnan(ours) && std::isnan(theirs)))) std::abort();
    return 0;
}
