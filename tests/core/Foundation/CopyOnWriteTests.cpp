/*
 * Checks when CopyOnWrite holders share storage, when a write through mutate() separates them, and
 * how equality treats shared, separate and absent storage.
 */
#include "Foundation/CopyOnWrite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tavrelo::CopyOnWrite;

namespace {

TEST(CopyOnWrite, CopiesShareUntilOneChangesAndTheOtherKeepsItsValue) {
    CopyOnWrite<std::vector<int>> a(std::vector<int>{1, 2, 3});
    CopyOnWrite<std::vector<int>> b = a;
    EXPECT_TRUE(a.sharesStorageWith(b));
    // Both holders share one vector here, so mutate() has to give b its own copy before the 4 is
    // added; a still reads 1, 2, 3.
    b.mutate().push_back(4);
    EXPECT_FALSE(a.sharesStorageWith(b));
    EXPECT_EQ(*a, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(*b, (std::vector<int>{1, 2, 3, 4}));

    // The only holder changes in place.
    const int* before = b->data();
    b.mutate()[0] = 9;
    EXPECT_EQ(b->data(), before);
}

TEST(CopyOnWrite, EqualityIsByValueWithSharedStorageEqualAtOnce) {
    CopyOnWrite<std::vector<double>> a(std::vector<double>{1, 2});
    CopyOnWrite<std::vector<double>> b(std::vector<double>{1, 2});
    EXPECT_FALSE(a.sharesStorageWith(b));
    EXPECT_EQ(a, b);
    b.mutate()[1] = 3;
    EXPECT_NE(a, b);

    // Separate storage holding not-a-number is unequal; one storage is equal to itself.
    CopyOnWrite<std::vector<double>> nan(std::vector<double>{NAN});
    EXPECT_NE(nan, CopyOnWrite<std::vector<double>>(std::vector<double>{NAN}));
    // The copy shares its storage, which settles equality without comparing elements. An element
    // comparison would say unequal, since not-a-number differs from itself.
    EXPECT_EQ(nan, CopyOnWrite<std::vector<double>>(nan));
}

TEST(CopyOnWrite, AHolderWithoutStorageReadsAsEmptyAndCanBeWritten) {
    CopyOnWrite<std::vector<int>> empty;
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(empty, CopyOnWrite<std::vector<int>>(std::vector<int>{}));
    empty.mutate().push_back(5);
    EXPECT_EQ(*empty, std::vector<int>{5});
}

} // namespace
