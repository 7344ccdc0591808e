#pragma once

class QString;
class QVariant;

// The program's side of a CompositeProperty: what its owner calls, as opposed to
// the Qt properties that QML writes.
class IPropertyService
{
public:
    virtual ~IPropertyService() = default;

    virtual void updateValueText() = 0;
    virtual void updateValue(const QVariant &value) = 0;
    virtual void checkOnEmpty(bool check, const QString &message) = 0;
    virtual void convertFromText(bool convert) = 0;
};
