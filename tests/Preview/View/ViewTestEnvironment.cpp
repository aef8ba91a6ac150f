/*
 * Creates one QApplication for the whole test run and destroys it after the last test; the static
 * initializer registers it with GoogleTest, which owns it from then on.
 */
#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Widgets need an application object before the first test makes one.
class ApplicationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so both must outlive it.
        static int argc = 1;
        static char name[] = "TestPreviewView";
        static char *argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QApplication> m_application;
};

const testing::Environment *const environment = testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace
