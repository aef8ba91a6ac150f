#pragma once

class QMainWindow;

namespace Tarvel {

// Builds the application's menus into a window's menu bar.
class AppActions
{
public:
    virtual ~AppActions() = default;
    virtual void addMenus(QMainWindow &window) = 0;
};

} // namespace Tarvel
