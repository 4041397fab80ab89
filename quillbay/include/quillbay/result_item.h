// One finding a vision script reports for an image: where it is, what it
// says and, optionally, the box around it (all zero when the script gave
// none).
#pragma once

#include <string>

namespace Quillbay {

struct Position {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const Position&) const = default;
};

struct BoundingBox {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    bool operator==(const BoundingBox&) const = default;
};

struct ResultItem {
    BoundingBox boundingBox;
    std::wstring label;
    Position position;

    bool operator==(const ResultItem&) const = default;
};

}  // namespace Quillbay
