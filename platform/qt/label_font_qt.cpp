// The hint label's font. Windows picks "the system's default face" from a character set;
// on Linux fontconfig makes that choice from a language.
#include "platform/qt/label_font_qt.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace platform::qt {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The language fontconfig understands for a Windows character set code.
const char* languageOf(int characterSet) {
    switch (characterSet) {
    case 134: // GB2312_CHARSET
        return "zh-cn";
    case 136: // CHINESEBIG5_CHARSET
        return "zh-tw";
    case 128: // SHIFTJIS_CHARSET
        return "ja";
    case 129: // HANGUL_CHARSET
        return "ko";
    default:
        return nullptr;
    }
}

} // namespace

QString defaultFaceForCharacterSet(int characterSet) {
    const char* language = languageOf(characterSet);
    if (!language || !FcInit())
        return {};
    const Pattern pattern(FcPatternCreate());
    if (!pattern)
        return {};
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match)
        return {};
    // Only a face that can write the language is its default face; a Latin fallback is not.
    FcLangSet* languages = nullptr;
    if (FcPatternGetLangSet(match.get(), FC_LANG, 0, &languages) != FcResultMatch ||
        FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) ==
            FcLangDifferentLang)
        return {};
    FcChar8* family = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch || !family)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(family));
}

QFont labelFont(const LabelDescription& label) {
    QFont font;
    QString face = QString::fromStdString(label.faceName);
    if (face.isEmpty())
        face = defaultFaceForCharacterSet(label.characterSet);
    if (!face.isEmpty())
        font.setFamily(face);
    font.setStyleHint(QFont::SansSerif);
    if (label.characterPixelHeight > 0)
        font.setPixelSize(label.characterPixelHeight);
    font.setBold(label.bold);
    return font;
}

} // namespace platform::qt
