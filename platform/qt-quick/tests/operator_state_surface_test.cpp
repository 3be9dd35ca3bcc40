#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/operator_state_surface_table.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace fenk::qtquick {
namespace {

using surface::Access;
using surface::kInvokables;
using surface::kProperties;
using surface::kSignals;
using surface::MethodRow;

const QMetaObject& meta()
{
    return FenkQtQuickOperatorState::staticMetaObject;
}

// "name(type name, ...) -> result", the form both sides are compared in.
std::string describe(const MethodRow& row)
{
    std::string text = std::string(row.name) + "(";
    for (std::size_t i = 0; i < row.parameters.size(); ++i) {
        if (i)
            text += ", ";
        text += std::string(row.parameters[i].type) + " " + row.parameters[i].name;
    }
    return text + ") -> " + row.result;
}

std::string describe(const QMetaMethod& method)
{
    std::string text = method.name().toStdString() + "(";
    const QList<QByteArray> types = method.parameterTypes();
    const QList<QByteArray> names = method.parameterNames();
    for (qsizetype i = 0; i < types.size(); ++i) {
        if (i)
            text += ", ";
        text += types.at(i).toStdString() + " " + names.value(i).toStdString();
    }
    return text + ") -> " + method.typeName();
}

std::vector<QMetaMethod> ownMethods(QMetaMethod::MethodType type)
{
    std::vector<QMetaMethod> methods;
    for (int i = meta().methodOffset(); i < meta().methodCount(); ++i) {
        if (meta().method(i).methodType() == type)
            methods.push_back(meta().method(i));
    }
    return methods;
}

TEST(OperatorStateSurface, TheTableHasTheAgreedSize)
{
    EXPECT_EQ(kProperties.size(), 439u);
    EXPECT_EQ(kSignals.size(), 48u);
    EXPECT_EQ(kInvokables.size(), 337u);
    const auto countAccess = [](Access access) {
        return std::count_if(kProperties.begin(), kProperties.end(),
                             [access](const surface::PropertyRow& row) { return row.access == access; });
    };
    EXPECT_EQ(countAccess(Access::ReadWrite), 138);
    EXPECT_EQ(countAccess(Access::Constant), 28);
    std::map<std::string, int> notifiedBy;
    for (const surface::PropertyRow& row : kProperties)
        ++notifiedBy[row.notify];
    EXPECT_EQ(notifiedBy["changed"], 225);
    // "" collects the constants; the rest are feature signals.
    EXPECT_EQ(notifiedBy.size() - 2, 38u);
}

TEST(OperatorStateSurface, EveryPropertyHasItsTypeAccessAndNotifySignal)
{
    ASSERT_EQ(meta().propertyCount() - meta().propertyOffset(), static_cast<int>(kProperties.size()));
    for (const surface::PropertyRow& row : kProperties) {
        SCOPED_TRACE(row.name);
        const int index = meta().indexOfProperty(row.name);
        ASSERT_GE(index, meta().propertyOffset()) << "missing";
        const QMetaProperty property = meta().property(index);
        EXPECT_STREQ(property.typeName(), row.type);
        EXPECT_EQ(property.isWritable(), row.access == Access::ReadWrite);
        EXPECT_EQ(property.isConstant(), row.access == Access::Constant);
        EXPECT_EQ(property.notifySignal().name().toStdString(), std::string(row.notify));
    }
}

TEST(OperatorStateSurface, SignalsComeInDeclarationOrder)
{
    const std::vector<QMetaMethod> signalMethods = ownMethods(QMetaMethod::Signal);
    ASSERT_EQ(signalMethods.size(), kSignals.size());
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        EXPECT_EQ(describe(signalMethods[i]), describe(kSignals[i])) << "signal " << i + 1;
}

TEST(OperatorStateSurface, EveryInvokableHasItsArgumentsAndResult)
{
    std::vector<std::string> declared;
    for (const QMetaMethod& method : ownMethods(QMetaMethod::Method))
        declared.push_back(describe(method));
    std::vector<std::string> wanted;
    for (const MethodRow& row : kInvokables)
        wanted.push_back(describe(row));
    std::sort(declared.begin(), declared.end());
    std::sort(wanted.begin(), wanted.end());
    std::vector<std::string> missing;
    std::set_difference(wanted.begin(), wanted.end(), declared.begin(), declared.end(), std::back_inserter(missing));
    std::vector<std::string> extra;
    std::set_difference(declared.begin(), declared.end(), wanted.begin(), wanted.end(), std::back_inserter(extra));
    for (const std::string& m : missing)
        ADD_FAILURE() << "missing invokable " << m;
    for (const std::string& e : extra)
        ADD_FAILURE() << "undeclared invokable " << e;
    EXPECT_EQ(declared.size(), wanted.size());
}

TEST(OperatorStateSurface, NoSlotsNoEnumerationsNoConstructors)
{
    EXPECT_TRUE(ownMethods(QMetaMethod::Slot).empty());
    EXPECT_EQ(meta().enumeratorCount() - meta().enumeratorOffset(), 0);
    EXPECT_EQ(meta().constructorCount(), 0);
}

} // namespace
} // namespace fenk::qtquick
