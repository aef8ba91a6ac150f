// The widget tests need one QApplication for the whole run; GoogleTest's own main
// runs them, and this environment creates the application before the first test.
// It runs offscreen unless QT_QPA_PLATFORM says otherwise, and takes the test
// program's name.
#include <QApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace {

class ApplicationEnvironment final : public testing::Environment
{
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char *argv[] = {program_invocation_short_name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QApplication> m_application;
};

const testing::Environment *const environment = testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace
