#include "Recognition/RecognizedText.h"

namespace tavrelo {

bool operator==(const RecognizedLine& a, const RecognizedLine& b) {
    return a.text == b.text && a.bounds.x() == b.bounds.x() && a.bounds.y() == b.bounds.y() &&
           a.bounds.width() == b.bounds.width() && a.bounds.height() == b.bounds.height() &&
           a.confidence == b.confidence;
}

Text RecognizedText::string() const {
    std::string joined;
    for (const RecognizedLine& line : lines) {
        if (&line != &lines.front()) joined += '\n';
        joined += line.text.str();
    }
    return Text(std::move(joined));
}

} // namespace tavrelo
