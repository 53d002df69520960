/*
 * Sorts an ICC profile's bytes into four kinds by opening them with lcms2 and measuring its tags,
 * not by reading its name. An RGB profile goes through matchesSRGB, which tests the colorants and
 * then the three curves; a grey one has only its curve tested. A missing tag or a value outside
 * the tolerance ends in `other`.
 */
#include "ImageProcessing/ColorProfile.h"

#include <lcms2.h>

#include <array>
#include <cmath>
#include <memory>

namespace tavrelo {

namespace {

struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

constexpr double kColorantTolerance = 0.003;
constexpr double kCurveTolerance = 0.01;
// Gives 32 equal steps, so x runs 0, 1/32, ... 1 with both ends tested.
constexpr int kCurveSamples = 33;

bool xyzClose(const cmsCIEXYZ* a, const cmsCIEXYZ* b) {
    // A pointer is null when the profile lacks the tag; that counts as a mismatch.
    return a && b && std::fabs(a->X - b->X) < kColorantTolerance && std::fabs(a->Y - b->Y) < kColorantTolerance &&
           std::fabs(a->Z - b->Z) < kColorantTolerance;
}

template <class Reference> bool curveClose(const cmsToneCurve* curve, Reference reference) {
    if (!curve) return false;
    for (int i = 0; i < kCurveSamples; ++i) {
        const float x = static_cast<float>(i) / (kCurveSamples - 1);
        if (std::fabs(cmsEvalToneCurveFloat(curve, x) - reference(x)) > kCurveTolerance) return false;
    }
    return true;
}

// From the encoded value to linear light: 0.5 gives about 0.214.
float srgbCurve(float x) {
    return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

bool matchesSRGB(cmsHPROFILE profile) {
    // Built on the first call and reused by later ones. The tag pointers read below belong to
    // their profile, so nothing here frees them.
    static const Profile reference(cmsCreate_sRGBProfile());
    constexpr std::array<cmsTagSignature, 3> colorants{cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                                       cmsSigBlueColorantTag};
    for (auto tag : colorants) {
        if (!xyzClose(static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tag)),
                      static_cast<const cmsCIEXYZ*>(cmsReadTag(reference.get(), tag))))
            return false;
    }
    for (auto tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag})
        if (!curveClose(static_cast<const cmsToneCurve*>(cmsReadTag(profile, tag)), srgbCurve)) return false;
    return true;
}

} // namespace

ColorProfileKind classifyColorProfile(std::string_view icc) {
    Profile profile(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    if (!profile) return ColorProfileKind::unreadable;
    const cmsColorSpaceSignature space = cmsGetColorSpace(profile.get());
    if (space == cmsSigRgbData && cmsIsMatrixShaper(profile.get()) && matchesSRGB(profile.get()))
        return ColorProfileKind::sRGB;
    // At 0.5 the reference gives about 0.218; a grey profile with gamma 1.8 gives about 0.287
    // there, beyond the 0.01 allowed, and becomes `other`.
    if (space == cmsSigGrayData &&
        curveClose(static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), cmsSigGrayTRCTag)),
                   [](float x) { return std::pow(x, 2.2f); }))
        return ColorProfileKind::grayGamma22;
    return ColorProfileKind::other;
}

} // namespace tavrelo
