#pragma once
// The level kinds: the code a level reports (`BaseLevel::getLevelKind`) and the "Type" of the
// descriptions that make it, compared exactly. Each kind registers its maker under its type.

namespace levels {

enum LevelKind : int {
    kLevelHidden = 0,  // the script functions of hidden-object state act only on this kind
    kLevelPuzzle = 1,
    kLevelRotator = 2,
    kLevelContour = 7,
    kLevelLetters = 11,
    kLevelMovie = 12,
};

struct LevelType {
    LevelKind kind;
    const char* type;
};

inline constexpr LevelType kLevelTypes[] = {
    {kLevelHidden, "hidden"},   {kLevelPuzzle, "puzzle"},   {kLevelRotator, "rotator"},
    {kLevelContour, "contour"}, {kLevelLetters, "letters"}, {kLevelMovie, "movie"},
};

// The "Type" of a kind; empty for a code outside the list.
constexpr const char* levelType(LevelKind kind) {
    for (const LevelType& entry : kLevelTypes)
        if (entry.kind == kind) return entry.type;
    return "";
}

}  // namespace levels
