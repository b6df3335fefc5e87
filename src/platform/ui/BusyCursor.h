#pragma once

// The busy cursor around long operations. Like the screen cursor of the system it is one
// setting, not a stack: switching it on twice and off once leaves the normal cursor.
namespace ui {

void setBusyCursor(bool busy);
bool busyCursor();

// Shows the busy cursor for its lifetime and then puts back the cursor it found, also when
// the operation ends with an exception.
class BusyCursor {
public:
    BusyCursor() : m_was(busyCursor()) { setBusyCursor(true); }
    ~BusyCursor() { setBusyCursor(m_was); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_was;
};

} // namespace ui
