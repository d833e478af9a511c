#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgramFolder, DefaultsToTheExecutableFolderAndCanBeRedirected)
{
    EXPECT_EQ(ProgramFolder::Path(), QCoreApplication::applicationDirPath());
    QTemporaryDir dir;
    ProgramFolder::SetPathForTesting(dir.path() + "/");
    EXPECT_EQ(ProgramFolder::Path(), dir.path());
    EXPECT_EQ(ProgramFolder::FilePath("data.ini"), dir.path() + "/data.ini");
    ProgramFolder::SetPathForTesting(QString());
    EXPECT_EQ(ProgramFolder::Path(), QCoreApplication::applicationDirPath());
}
