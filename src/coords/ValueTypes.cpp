#include "coords/ValueTypes.h"

#include "coords/NumberText.h"

#include <algorithm>
#include <cmath>

namespace ValueTypes {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 6.283185307179586;
constexpr double FeetToMetres = 0.3048006096012192;     // 1200/3937
constexpr double IntFeetToMetres = 0.30480000000029017; // 1/3.28083989501
constexpr double MetresToFeet = 3.2808333333333333;     // 3937/1200
constexpr double MetresToIntFeet = 3.28083989501;

const char* const NullAngle = "Null angle.";
const char* const NullDistance = "Null distance.";

std::string FixedText(double number, std::int32_t precision)
{
    std::string text;
    AppendFixed(text, number, precision);
    return text;
}

} // namespace

std::uint8_t HAngle::unit_ = HAngle::defaultUnitAtStart;
std::int32_t HAngle::precision_ = HAngle::precisionAtStart;

void Angle::SetValue(double number, std::uint8_t unit)
{
    switch (unit) {
    case DMS: {
        double sign = number < 0 ? -1.0 : 1.0;
        // The nudge keeps a number such as 0.29 from splitting into 28 and
        // 99.999... minutes, 40 seconds of arc off. The binary form of the
        // number is off by up to half a unit in its last place, which grows
        // with the degrees, so the nudge grows with them too (a fixed 1e-15
        // is lost below the last place from 8 degrees on: 16.0200 would read
        // as 16d02m40s). Minutes and seconds are not range-checked: 10.75 is
        // 11d15m.
        double magnitude = std::fabs(number);
        double x = magnitude + std::max(1e-15, magnitude * 1e-15);
        double degrees = std::floor(x);
        double m = (x - degrees) * 100.0;
        double minutes = std::floor(m);
        double seconds = (m - minutes) * 100.0;
        double total = minutes / 60.0 + degrees + seconds / 3600.0;
        value = total * sign * Pi / 180.0;
        break;
    }
    case Degrees:
        value = number * Pi / 180.0;
        break;
    case Grads:
        value = number * Pi * 0.005;
        break;
    case Mils:
        value = number * Pi * 0.0003125;
        break;
    default:
        value = number;
        break;
    }
    hasValue = true;
}

double Angle::GetValue(std::uint8_t unit) const
{
    if (!hasValue)
        throw NoValue(NullAngle);
    switch (unit) {
    case DMS: {
        double deg = value * 180.0 / Pi;
        double sign = deg < 0 ? -1.0 : 1.0;
        // As when reading: a nudge that grows with the degrees, so that an
        // angle typed as 7.2200 is not split into 21 minutes and 59.999...
        // seconds and printed as 7.2160.
        double magnitude = std::fabs(deg);
        double x = magnitude + std::max(2.220446049250313e-16, magnitude * 1e-15);
        double degrees = std::floor(x);
        double m = (x - degrees) * 60.0;
        double minutes = std::floor(m);
        // No carry: the seconds keep their fraction and printing rounds the
        // whole number, so 10d59m59.99s shows as 10.5960.
        double seconds = (m - minutes) * 60.0;
        return (minutes * 0.01 + degrees + seconds * 0.0001) * sign;
    }
    case Degrees:
        return value * 180.0 / Pi;
    case Grads:
        return value * 200.0 / Pi;
    case Mils:
        return value * 3200.0 / Pi;
    default:
        return value;
    }
}

std::string Angle::ToText() const
{
    if (!hasValue)
        return std::string();
    return FixedText(GetValue(), Precision());
}

void Angle::Normalize()
{
    value = std::fmod(value, TwoPi);
    if (value < 0)
        value += TwoPi;
}

Angle Angle::BackDirection()
{
    if (!hasValue)
        throw NoValue(NullAngle);
    value += Pi;
    return *this;
}

double Angle::Cos() const { return std::cos(value); }
double Angle::Sin() const { return std::sin(value); }

HAngle operator+(const HAngle& a, const HAngle& b)
{
    if (!a.hasValue || !b.hasValue)
        throw NoValue(NullAngle);
    return HAngle(a.value + b.value, Radians);
}

HAngle operator-(const HAngle& a, const HAngle& b)
{
    if (!a.hasValue || !b.hasValue)
        throw NoValue(NullAngle);
    return HAngle(a.value - b.value, Radians);
}

void Distance::SetValue(double number, std::uint8_t unit)
{
    switch (unit) {
    case USSurveyFeet:
        value = number * FeetToMetres;
        break;
    case InternationalFeet:
        value = number * IntFeetToMetres;
        break;
    default:
        value = number;
        break;
    }
    hasValue = true;
}

double Distance::GetValue(std::uint8_t unit) const
{
    if (!hasValue)
        throw NoValue(NullDistance);
    switch (unit) {
    case USSurveyFeet:
        return value * MetresToFeet;
    case InternationalFeet:
        return value * MetresToIntFeet;
    default:
        return value;
    }
}

std::string Distance::ToText() const
{
    if (!hasValue)
        return std::string();
    return FixedText(GetValue(), Precision());
}

Height operator-(const Height& a, const Height& b)
{
    if (!a.hasValue || !b.hasValue)
        throw NoValue(NullDistance);
    Height result;
    result.value = a.value - b.value;
    result.hasValue = true;
    return result;
}

} // namespace ValueTypes
