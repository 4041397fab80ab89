// The utility library's C entries.
#include "ZRCUtilities.h"

#include <algorithm>
#include <string>

#include "export_helpers.h"
#include "image.h"
#include "installation_directory.h"
#include "wide_text.h"

using namespace Contracts::Kit;

extern "C" {

// Throws out_of_range unless size also counts the terminator; e.g. a 10-character path needs size
// 11. The buffer is written only after that check passes.
int32_t ZRCUtilitiesInstallationDirectory(wchar_t* buffer, size_t size) {
    return boolCall([&] {
        requireOut(buffer, "buffer");
        const std::wstring text = widen(installationDirectory().string());
        if (text.size() + 1 > size) {
            throw zrbBase::out_of_range("buffer too small for the installation directory");
        }
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = L'\0';
        return true;
    });
}

// Each out pointer is checked before the image is looked up, so a null one fails before any handle
// or plane is touched. The three values are copied straight from the plane's access description.
int32_t ZRCUtilitiesLinearAccess(ZRCImgHandle image, int32_t plane, void** base, ptrdiff_t* xinc,
                                 ptrdiff_t* yinc) {
    return boolCall([&] {
        requireOut(base, "base out pointer");
        requireOut(xinc, "xinc out pointer");
        requireOut(yinc, "yinc out pointer");
        auto ref = lookupImage(image);
        const zrbBase::PlaneAccess& access = ref->plane(plane);
        *base = access.base;
        *xinc = access.xinc;
        *yinc = access.yinc;
        return true;
    });
}

}  // extern "C"
