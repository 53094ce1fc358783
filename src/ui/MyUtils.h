#pragma once
// Converts layout values authored for an 800 x 480 landscape screen into
// pixels of the current render surface, and tests the back key.
namespace eng { class Input; }

class MyUtils {
public:
    MyUtils() {}

    // valX / 800 x screen width; the screen size is read on every call.
    static float getX(float valX);
    // valY / 480 x screen height.
    static float getY(float valY);

    // True only in the frame the back key (Escape, code 27) went down.
    bool isBackKeyPressed() const;

    // The input state the back-key test reads; bound once the engine exists.
    static void bindInput(const eng::Input* input);

    static constexpr float kDesignWidth = 800.0f;
    static constexpr float kDesignHeight = 480.0f;

private:
    static const eng::Input* input_;
};
