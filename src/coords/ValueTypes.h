// The measured quantities of the coordinate tools: angles kept in radians and
// lengths kept in metres, each with a presence flag, read and printed in the
// units a surveyor types (d.mmss, US survey feet) under class-wide settings.
#pragma once

#include <cstdint>
#include <string>

namespace ValueTypes {

// Unit codes of angles; any code above Mils is taken as radians.
enum AngleUnit : std::uint8_t { DMS = 0, Degrees = 1, Grads = 2, Mils = 3, Radians = 4 };

// Unit codes of lengths; any code above InternationalFeet is taken as metres.
enum DistanceUnit : std::uint8_t { USSurveyFeet = 0, InternationalFeet = 1, Metres = 2 };

// Raised by value, only when an absent value is read; callers test
// `hasValue` first, so nothing is meant to catch it.
class ValueErr {
public:
    explicit ValueErr(std::string text) : message(std::move(text)) {}
    std::string message;
};

class NoValue : public ValueErr {
public:
    explicit NoValue(std::string text) : ValueErr(std::move(text)) {}
};

class ValueType {
public:
    bool hasValue = false;
};

// A plain angle. Its class-wide settings (radians, 4 decimals) are fixed.
class Angle : public ValueType {
public:
    Angle() = default;
    virtual ~Angle() = default;
    Angle(const Angle&) = default;
    Angle& operator=(const Angle&) = default;

    // Converts from `unit` to radians and makes the value present.
    virtual void SetValue(double number, std::uint8_t unit);
    virtual void SetValue(double number) { SetValue(number, DefaultUnit()); }
    virtual std::uint8_t DefaultUnit() const { return Radians; }
    virtual std::int32_t Precision() const { return 4; }

    // Throws NoValue("Null angle.") when absent.
    double GetValue(std::uint8_t unit) const;
    double GetValue() const { return GetValue(DefaultUnit()); }

    // Fixed-point text of GetValue() with Precision() decimals; empty when
    // absent. Precisions outside 0..17 are taken as the nearest end.
    std::string ToText() const;

    // Into [0, 2*pi); looks at the number only, not at `hasValue`.
    void Normalize();

    // Adds pi in place (not normalized) and returns the result.
    // Throws NoValue("Null angle.") when absent.
    Angle BackDirection();

    double Cos() const;
    double Sin() const;

    double value = 0.0; // radians
};

// A horizontal angle or azimuth. Its default unit and precision (d.mmss and
// 4 decimals at start) are shared by every HAngle and may be changed.
class HAngle : public Angle {
public:
    static constexpr std::uint8_t defaultUnitAtStart = DMS;
    static constexpr std::int32_t precisionAtStart = 4;

    HAngle() = default;
    explicit HAngle(double number) { Angle::SetValue(number, unit_); }
    HAngle(double number, std::uint8_t unit) { Angle::SetValue(number, unit); }

    std::uint8_t DefaultUnit() const override { return unit_; }
    std::int32_t Precision() const override { return precision_; }

    static void SetDefaultUnit(std::uint8_t unit) { unit_ = unit; }
    static void SetPrecision(std::int32_t count) { precision_ = count; }
    // Back to the settings the program starts with.
    static void ResetSettings()
    {
        unit_ = defaultUnitAtStart;
        precision_ = precisionAtStart;
    }

private:
    static std::uint8_t unit_;
    static std::int32_t precision_;
};

// Sum and difference, not normalized. Throw NoValue("Null angle.") unless
// both are present.
HAngle operator+(const HAngle& a, const HAngle& b);
HAngle operator-(const HAngle& a, const HAngle& b);

// A horizontal length, given and shown in US survey feet with 4 decimals.
class Distance : public ValueType {
public:
    Distance() = default;
    explicit Distance(double number) { Distance::SetValue(number, USSurveyFeet); }
    virtual ~Distance() = default;
    Distance(const Distance&) = default;
    Distance& operator=(const Distance&) = default;

    virtual std::uint8_t DefaultUnit() const { return USSurveyFeet; }
    virtual std::int32_t Precision() const { return 4; }

    // Converts from `unit` to metres and makes the value present.
    void SetValue(double number, std::uint8_t unit);
    void SetValue(double number) { SetValue(number, DefaultUnit()); }

    // Throws NoValue("Null distance.") when absent.
    double GetValue(std::uint8_t unit) const;
    double GetValue() const { return GetValue(DefaultUnit()); }

    // As Angle::ToText.
    std::string ToText() const;

    double value = 0.0; // metres
};

// A height difference: as Distance, shown with 3 decimals.
class Height : public Distance {
public:
    Height() = default;
    explicit Height(double number) { Distance::SetValue(number, USSurveyFeet); }

    std::uint8_t DefaultUnit() const override { return USSurveyFeet; }
    std::int32_t Precision() const override { return 3; }
};

// Throws NoValue("Null distance.") unless both are present.
Height operator-(const Height& a, const Height& b);

} // namespace ValueTypes
