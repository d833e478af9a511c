/*
 * Builds a long text out of pieces and reads it back without first joining it. The Append
 * overloads all end in the QString one, which alone decides whether a text is shared or merged and
 * keeps m_size and m_lastShared in step with the pieces. Lines refers to the piece list itself, so
 * the text must outlive the walk and stay unchanged during it.
 */
#include "ProgramPieces.h"

#include <algorithm>

void ProgramPieces::Append(const QString& text)
{
    if (text.isEmpty())
        return;
    m_size += text.size();
    if (text.size() >= SharedPiece) {
        m_pieces.push_back(text);
        m_lastShared = true;
        return;
    }
    // Adding to a shared piece would make QString copy all of it, so small text after one starts a
    // new piece.
    if (m_pieces.empty() || m_lastShared) {
        m_pieces.emplace_back();
        m_lastShared = false;
    }
    m_pieces.back() += text;
}

void ProgramPieces::Append(QChar c)
{
    Append(QString(c));
}

void ProgramPieces::Append(const ProgramPieces& other)
{
    for (const QString& piece : other.m_pieces)
        Append(piece);
}

bool ProgramPieces::EndsWith(QChar c) const
{
    return !m_pieces.empty() && m_pieces.back().endsWith(c);
}

QString ProgramPieces::Joined() const
{
    if (m_pieces.size() == 1)
        return m_pieces.front();
    QString text;
    text.reserve(int(m_size));
    for (const QString& piece : m_pieces)
        text += piece;
    return text;
}

QString ProgramPieces::LastNonEmptyLine() const
{
    // Read backwards: the characters of the line, last first, over as many pieces as it spans.
    QString reversed;
    for (auto piece = m_pieces.rbegin(); piece != m_pieces.rend(); ++piece) {
        for (qsizetype i = piece->size() - 1; i >= 0; --i) {
            const QChar c = piece->at(int(i));
            if (c != QLatin1Char('\n')) {
                reversed += c;
                continue;
            }
            // Line feeds met before any character are trailing empty lines and are passed over:
            // "G1\nM30\n\n" gives "M30".
            if (!reversed.isEmpty()) {
                std::reverse(reversed.begin(), reversed.end());
                return reversed;
            }
        }
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

ProgramPieces::Lines::Lines(const ProgramPieces& text) : m_pieces(text.m_pieces) {}

bool ProgramPieces::Lines::Next(QStringView& line)
{
    if (m_done)
        return false;
    m_joined.resize(0);
    bool spanning = false;
    while (m_piece < m_pieces.size()) {
        const QString& piece = m_pieces[m_piece];
        const qsizetype feed = piece.indexOf(QLatin1Char('\n'), int(m_pos));
        if (feed >= 0) {
            const QStringView part = QStringView(piece).mid(m_pos, feed - m_pos);
            m_read += feed + 1 - m_pos;
            m_pos = feed + 1;
            // Moving on at once lets the next line start in its own piece and be viewed there;
            // otherwise an empty rest would count as spanning and force a copy.
            if (m_pos == piece.size()) {
                ++m_piece;
                m_pos = 0;
            }
            if (!spanning) {
                line = part;
                return true;
            }
            m_joined.append(part.data(), int(part.size()));
            line = m_joined;
            return true;
        }
        // The line runs on into the next piece.
        const QStringView part = QStringView(piece).mid(m_pos);
        // For the pieces "G1 X" and "5\nM30" this stores "G1 X", and the next round completes "G1
        // X5".
        m_joined.append(part.data(), int(part.size()));
        m_read += part.size();
        spanning = true;
        ++m_piece;
        m_pos = 0;
    }
    // The last line: after the last line feed (empty when the text ends with one).
    m_done = true;
    line = m_joined;
    return true;
}
