#pragma once
#include <string>
#include <string_view>

#include "engine/input/text_input.h"
#include "engine/object/object.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/utf8.h"

namespace tidewind::engine {

class GameObject;
class TextGraphic;

// The text-entry widget (legacy and styled behave alike for the game). A press focuses it; while
// focused it takes the keyboard's text, shows it in its text component (the first text below it)
// with a blinking caret, and loses the focus to a press elsewhere, to Escape, to Return on a
// single line, or to Tab, which hands it to the next field of the same screen.
class InputFieldBase : public Selectable, public IPointerDownHandler, public IDeselectHandler {
public:
    static constexpr float kCaretBlinkSeconds = 0.5f;
    static constexpr float kCaretWidth = 4;

    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;
    int characterLimit = 0;  // characters, 0: no limit
    // Return breaks the line instead of ending the edit.
    bool multiLine = false;

    const std::string& text() const { return _text; }
    // Cut to the character limit (never inside a character); tells the listeners when it changed.
    void SetText(const std::string& text);

    // The field being edited, or none.
    static InputFieldBase* focused();
    bool isFocused() const { return focused() == this; }
    // Starts editing with the caret at the end; nothing while not interactable or not shown.
    void ActivateInputField();
    // Ends editing (onEndEdit with the text); nothing when not focused.
    void DeactivateInputField();
    // Switches the field on or off; a field switched off lets the keyboard go at once, not at its
    // next update (what locked it may finish before that update runs).
    void SetInteractable(bool on);

    // Byte offset of the caret in the text, always at a character's start.
    size_t caretPosition() const { return _caret; }
    // What the input method holds, shown at the caret until it is typed.
    const std::string& compositionString() const { return _composition; }
    // Whether the caret is drawn this frame (focused, and in the shown half of its blink).
    bool caretVisible() const;
    // The text the field shows: the text with the composition at the caret.
    std::string DisplayText() const;
    TextGraphic* textComponent() const;

    // A keyboard event as the focused field takes it (the text entry queue hands them over).
    void ProcessEvent(const TextInputEvent& e);

    void OnPointerDown(PointerEventData& e) override;
    void OnDeselect(PointerEventData& e) override;

    // What a typed text keeps: no control characters (a line break only on a multi-line field).
    static std::string CleanTyped(std::string_view typed, bool keepLineBreaks);

protected:
    void Update() override;
    void OnDisable() override;

private:
    void EndEdit();
    void Insert(std::string_view typed);
    void MoveFocus(bool backwards);
    void ShowText();
    void PlaceCaret();
    GameObject* Caret(bool create);
    void RestartBlink();

    std::string _text;
    std::string _composition;
    size_t _caret = 0;
    float _blinkStart = 0;
    std::string _shown;
};
class InputField : public InputFieldBase {};
class StyledInputField : public InputFieldBase {};

}  // namespace tidewind::engine
