#pragma once
#include <optional>
#include <string>
#include <vector>

#include "game/format_exception.h"

namespace vellisar {

// The rewrites that derive pictures from a card face's SVG text. They rely on the faces'
// geometry: corner marks start in the top-left (x < 33, y < 110) and, turned by a half turn,
// in the bottom-right (x > 297, y > 372); the index lies in (-1, -1, 38, 60); the frame is two
// strokes d="Mx,yHx2Vy"; the fifth path of a ten is its pip in (48, 18)-(132, 102).
// A matched number that is not a decimal raises FormatException "Invalid double".

// Every "<path .../>" element of the text, in order.
std::vector<std::string> pathElements(const std::string& svg);

// The start point of a path element (its first ` d="M x,y`, plus its translate), or none.
struct PathStart {
  double x = 0;
  double y = 0;
};
std::optional<PathStart> pathStart(const std::string& element);

// The face without its corner marks: elements without "stroke" that start in a corner go.
std::string dropCornerMarks(const std::string& svg);
// The two frame strokes joined into one closed rectangle; any other number of frame strokes
// leaves the text as it is.
std::string mergeFrame(const std::string& svg);
// The ten's pip: its fifth path element alone in the view box 48 18 84 84. Throws
// FormatException when the face has fewer paths.
std::string pipSvg(const std::string& tenSvg);
// The top-left index: the unstroked elements starting at x < 33, y < 58, in the view box
// -1 -1 38 60.
std::string indexSvg(const std::string& faceSvg);

}  // namespace vellisar
