#pragma once
#include <QString>

class SoIndexedFaceSet;

// Turns an STL file into a Coin face set (work pieces and other models placed by the user).
class ShapeGenerator
{
public:
    // A new, unreferenced face set with its own vertex property, owned by the caller; null (after
    // a log line) when the file cannot be read or holds no triangle.
    static SoIndexedFaceSet* createStlShape(const QString& path);
};
