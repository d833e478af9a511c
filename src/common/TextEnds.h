#pragma once
#include <QHash>
#include <QStringView>

// A hash of a text's length and of its first and last characters. The programs of a job (the
// parts of a pallet by the thousand, of the same length) are told apart by it without a pass over
// a long one: what is kept for a cancel is found by it, and a match is then compared whole.
inline uint HashOfEnds(QStringView text)
{
    constexpr qsizetype kEnd = 4096;
    return qHash(text.size()) ^ qHash(text.left(kEnd)) ^ (qHash(text.right(kEnd)) * 31u);
}
