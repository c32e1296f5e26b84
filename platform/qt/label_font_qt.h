// The hint label's font: the description's weight and character height, in the face that
// fontconfig gives for the description's character set.
#pragma once

#include "platform/common/window_description.h"

#include <QFont>
#include <QString>

namespace platform::qt {

// The family fontconfig chooses for a sans-serif text of the Windows character set
// (GB2312_CHARSET 134 -> Simplified Chinese, ...); empty when it has no answer or the set
// names no language.
QString defaultFaceForCharacterSet(int characterSet);

QFont labelFont(const LabelDescription& label);

} // namespace platform::qt
