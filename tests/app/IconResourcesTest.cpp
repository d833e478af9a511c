// Every icon the program names (menus, toolbars, the code-line player, the scene tool bar,
// panels) is compiled into it: a missing one leaves a blank button.
#include "TempProgramFolder.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QSet<QString> iconsNamedInTheSources()
{
    static const QRegularExpression iconName(QStringLiteral(":/Icon/[A-Za-z0-9_]+\\.png"));
    QSet<QString> names;
    QDirIterator it(TempProgramFolder::RepoRoot() + QStringLiteral("/src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = iconName.globalMatch(text); match.hasNext();)
            names.insert(match.next().captured());
    }
    return names;
}

} // namespace

TEST(IconResources, EveryIconNamedInTheProgramIsThere)
{
    const QSet<QString> names = iconsNamedInTheSources();
    // The scan itself works: the player's and the scene tool bar's icons are among them.
    for (const char* known : {":/Icon/Logo.png", ":/Icon/stop.png", ":/Icon/pause.png",
                              ":/Icon/forward.png", ":/Icon/backward.png", ":/Icon/loop.png",
                              ":/Icon/collision.png", ":/Icon/visible.png"})
        ASSERT_TRUE(names.contains(QLatin1String(known))) << known;
    for (const QString& name : names) {
        const QImage icon(name);
        EXPECT_FALSE(icon.isNull()) << name.toStdString();
        EXPECT_GE(icon.width(), 32) << name.toStdString();
    }
}
