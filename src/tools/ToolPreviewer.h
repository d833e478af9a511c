#pragma once
#include <QWidget>

class SceneViewer;
class SoSeparator;
class ToolData;

namespace VESK {

// A small window that shows one tool as a 3D model (its revolved contour in its spindle's colour,
// or a chain saw's model), so that the user can check contour, placement and colour before using
// the tool. The tool library window's preview action fills and shows it; the main window closes,
// minimises and restores it with its other floating windows. Like the library and the tool
// editor, it stays on top of the other windows.
//
// One process-wide window, created on first use and never destroyed. It holds a reference to the
// scene it shows (a new one per previewed tool) and its own examiner viewer; on a display without
// OpenGL it is built without viewer and only keeps the scene.
class ToolPreviewer : public QWidget
{
    Q_OBJECT
public:
    // The previewer, made on first use. With a tool, the tool's scene replaces the one shown,
    // unless the tool has none to give (a chain saw whose model cannot be read): then the one
    // before stays. Callers show the window themselves.
    static ToolPreviewer* getInstance(ToolData* tool = nullptr);
    static ToolPreviewer* existingInstance();
    // Destroys the instance (tests only).
    static void ResetForTesting();

    ~ToolPreviewer() override;

    // The scene shown (null before the first tool).
    SoSeparator* Scene() const { return m_scene; }
    // The viewer, or null without OpenGL.
    SceneViewer* Viewer() const { return m_viewer; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ToolPreviewer();
    void showTool(ToolData* tool);
    void lookFromTheSide();

    SceneViewer* m_viewer = nullptr;
    SoSeparator* m_scene = nullptr;
};

} // namespace VESK
