#include "SingleInstanceGuard.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {
QString uniqueTitle()
{
    return QStringLiteral("Corvanta test ") + QUuid::createUuid().toString();
}
} // namespace

TEST(SingleInstanceGuard, KeysAreTheSha1OfTitleAndSuffix)
{
    EXPECT_EQ(SingleInstanceGuard::MakeKey("Corvanta", "_memLockKey"),
              QStringLiteral("aadcec6b5000e233f16b5cd05c7944de35c78995"));
    EXPECT_EQ(SingleInstanceGuard::MakeKey("Corvanta", "_sharedmemKey"),
              QStringLiteral("2c0594fd67803e4ee09b12ae8bb46c57131f3590"));
}

TEST(SingleInstanceGuard, SecondGuardOnTheSameTitleIsRefusedUntilTheFirstReleases)
{
    const QString title = uniqueTitle();
    SingleInstanceGuard first(title);
    ASSERT_TRUE(first.Claim());
    {
        SingleInstanceGuard second(title);
        EXPECT_TRUE(second.OtherInstanceRunning());
        EXPECT_FALSE(second.Claim());
    }
    // The refused guard did not disturb the running one.
    SingleInstanceGuard third(title);
    EXPECT_FALSE(third.Claim());
    first.Release();
    EXPECT_TRUE(third.Claim());
}

TEST(SingleInstanceGuard, DifferentTitlesDoNotSeeEachOther)
{
    SingleInstanceGuard english(uniqueTitle());
    SingleInstanceGuard chinese(uniqueTitle());
    EXPECT_TRUE(english.Claim());
    EXPECT_TRUE(chinese.Claim());
}

TEST(SingleInstanceGuard, HolderDoesNotSeeItselfAsAnotherInstance)
{
    SingleInstanceGuard guard(uniqueTitle());
    ASSERT_TRUE(guard.Claim());
    EXPECT_FALSE(guard.OtherInstanceRunning());
}
