// Stored values keep their kind: an integer is never read as a double or a
// bool, a string never as data.
#include "Preferences/DefaultsValue.h"

#include <gtest/gtest.h>

using namespace tavrelo;

namespace {

using V = DefaultsValue;

TEST(DefaultsValue, KindsNeverConvertIntoEachOther) {
    const V i = V::fromInteger(1), d = V::fromDouble(1.0), b = V::fromBool(true), s = V::fromString("x"),
            data = V::fromData("x");
    EXPECT_EQ(i.kind(), V::Kind::integer);
    EXPECT_EQ(d.kind(), V::Kind::real);
    EXPECT_FALSE(i.asDouble());
    EXPECT_FALSE(i.asBool());
    EXPECT_FALSE(d.asInteger());
    EXPECT_FALSE(b.asInteger());
    EXPECT_EQ(s.asData(), nullptr);
    EXPECT_EQ(data.asString(), nullptr);
    EXPECT_NE(i, d);
    EXPECT_NE(s, data);
    EXPECT_EQ(*i.asInteger(), 1);
    EXPECT_EQ(*data.asData(), "x");
}

} // namespace
