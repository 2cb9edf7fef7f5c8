#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

// The child of `owner` of this type with this design name (its objectName),
// as a user's event would reach it; the test fails when there is none.
template <typename T> T* Find(const QObject& owner, const char* name)
{
    T* found = owner.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no child named " << name;
    return found;
}
