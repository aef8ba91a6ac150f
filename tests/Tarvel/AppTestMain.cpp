// Makes the QApplication of the widget tests before any test runs (the tests' main
// comes from GoogleTest).

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class WidgetApplication final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (QApplication::instance())
            return;
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        static int argc = 1;
        static char name[] = "TestApp";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
};

const auto *const environment = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

} // namespace
