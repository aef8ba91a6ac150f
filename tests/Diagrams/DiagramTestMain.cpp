#include "Diagrams/DiagramHost/WebEngineDiagramPage.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// The web engine needs its settings before the application object exists.
int main(int argc, char **argv)
{
    Tarvel::WebEngineDiagramPage::prepareApplication();
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
