// Runs under the user's locale (LC_ALL from the environment), so that a suite
// started with a comma-decimal locale proves the core ignores it.
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
