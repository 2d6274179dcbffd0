// The toolkit under the framework's controls, named in this one place: the public headers speak of
// native::Widget, native::Label and so on, and never include a toolkit header. The build chooses the
// backend: PELMORA_VCL_QT, Qt widgets (qt/); PELMORA_VCL_WIN32, the native one (win32/), whose
// pictures are our own pixel buffers; without a backend the types stay opaque, which is all the
// system's code needs to compile.
#pragma once

#include <memory>

#if defined(PELMORA_VCL_QT)

class QApplication;
class QCheckBox;
class QComboBox;
class QEvent;
class QGroupBox;
class QImage;
class QLabel;
class QLineEdit;
class QObject;
class QPalette;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;

namespace vcl::native {
using Application = QApplication;
using CheckBox = QCheckBox;
using ComboBox = QComboBox;
using Event = QEvent;
using GroupBox = QGroupBox;
using Image = QImage;
using Label = QLabel;
using LineEdit = QLineEdit;
using Object = QObject;
using Palette = QPalette;
using ProgressBar = QProgressBar;
using PushButton = QPushButton;
using SocketNotifier = QSocketNotifier;
using TabWidget = QTabWidget;
using Timer = QTimer;
using ToolButton = QToolButton;
using Widget = QWidget;
}  // namespace vcl::native

#elif defined(PELMORA_VCL_WIN32)

namespace platform::gdi {
struct Image;
}

// The native backend's own stand-ins (vcl/win32/), complete only in its files.
namespace vcl::native {
struct Application;
struct CheckBox;
struct ComboBox;
struct Event;
struct GroupBox;
using Image = platform::gdi::Image;
struct Label;
struct LineEdit;
struct Object;
struct Palette;
struct ProgressBar;
struct PushButton;
struct SocketNotifier;
struct TabWidget;
struct Timer;
struct ToolButton;
struct Widget;
}  // namespace vcl::native

#else

namespace vcl::native {
struct Application;
struct CheckBox;
struct ComboBox;
struct Event;
struct GroupBox;
struct Image;
struct Label;
struct LineEdit;
struct Object;
struct Palette;
struct ProgressBar;
struct PushButton;
struct SocketNotifier;
struct TabWidget;
struct Timer;
struct ToolButton;
struct Widget;
}  // namespace vcl::native

#endif

namespace vcl::native {

// A pointer to a toolkit object that turns null when the toolkit destroys the object (a widget freed
// with its parent widget). The backend keeps the toolkit's own guard behind one indirection.
class TrackedObject {
  public:
    TrackedObject();
    ~TrackedObject();
    TrackedObject(const TrackedObject&) = delete;
    TrackedObject& operator=(const TrackedObject&) = delete;

  protected:
    void set(Object* object);
    Object* get() const;

  private:
    struct Guard;
    std::unique_ptr<Guard> m_guard;
};

// The same with the object's own type. Its members are used only where the type is complete (the
// backend's files).
template <class T> class Tracked : public TrackedObject {
  public:
    Tracked() = default;
    explicit Tracked(T* object) { set(object); }
    Tracked& operator=(T* object)
    {
        set(object);
        return *this;
    }
    operator T*() const { return static_cast<T*>(get()); }
    T* operator->() const { return *this; }
};

}  // namespace vcl::native
