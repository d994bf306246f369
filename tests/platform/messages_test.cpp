// messages_test.cpp — SDL events become the window messages a window procedure
// expects: key codes, characters right after their key, mouse flags and client
// coordinates, activation, size and close; posted messages reach the procedure; a
// window that cannot be opened names the step that failed. Runs on SDL's offscreen
// driver.
#include "platform/VirtualKeys.h"
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <vector>

namespace {
std::vector<Message> delivered;

intptr_t RecordingProcedure(PlatformWindow* window, WindowMessage id, WParam wParam, LParam lParam) {
    delivered.push_back(Message{window, id, wParam, lParam});
    return 0;
}

class MessagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowDesc desc;
        desc.clientWidth = 320;
        desc.clientHeight = 200;
        desc.procedure = &RecordingProcedure;
        desc.createParam = this;
        const OpenedWindow opened = OpenGLWindow(desc, PixelFormat());
        ASSERT_EQ(opened.failed, WindowStep::None);
        window = opened.window;
        ASSERT_NE(window, nullptr);
        // The window's context is current, which is how the test finds its SDL window.
        windowId = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        ASSERT_NE(windowId, 0u);
        Drain();
    }
    void TearDown() override {
        EXPECT_TRUE(CloseGLWindow(window).empty());
        DiscardMessages();
        delivered.clear();
    }
    std::vector<Message> Drain() {
        PollWindowEvents();
        std::vector<Message> taken;
        Message m;
        while (TakeMessage(m))
            taken.push_back(m);
        return taken;
    }
    Uint32 WindowId() { return windowId; }
    void PushKey(Uint32 type, SDL_Keycode sym, bool repeat = false) {
        SDL_Event e = {};
        e.type = type;
        e.key.windowID = WindowId();
        e.key.repeat = repeat;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    }
    void PushText(const char* text) {
        SDL_Event e = {};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = WindowId();
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    PlatformWindow* window = nullptr;
    Uint32 windowId = 0;
};
} // namespace

TEST(VirtualKeys, TranslatesTheStandardKeyboard) {
    struct Case {
        SDL_Keycode sym;
        int key;
    } cases[] = {
        {SDLK_a, 'A'},         {SDLK_z, 'Z'},     {SDLK_0, '0'},     {SDLK_9, '9'},       {SDLK_F1, 112},
        {SDLK_F11, 122},       {SDLK_F12, 123},   {SDLK_LEFT, 37},   {SDLK_UP, 38},       {SDLK_RIGHT, 39},
        {SDLK_DOWN, 40},       {SDLK_ESCAPE, 27}, {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_BACKSPACE, 8},
        {SDLK_TAB, 9},         {SDLK_SPACE, 32},  {SDLK_LSHIFT, 16}, {SDLK_RSHIFT, 16},   {SDLK_RCTRL, 17},
        {SDLK_LALT, 18},       {SDLK_KP_0, 96},   {SDLK_KP_9, 105},  {SDLK_DELETE, 46},   {SDLK_PAGEDOWN, 34},
        {SDLK_SEMICOLON, 186}, {SDLK_QUOTE, 222}, {SDLK_UNKNOWN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromKeycode(c.sym), c.key) << SDL_GetKeyName(c.sym);
}

TEST_F(MessagesTest, CreationSendsTheParameterAtOnce) {
    ASSERT_FALSE(delivered.empty());
    EXPECT_EQ(delivered.front().id, WindowMessage::Create);
    EXPECT_EQ(delivered.front().lParam, LParam(this));
}

TEST_F(MessagesTest, KeysAndCharactersKeepTheirOrder) {
    PushKey(SDL_KEYDOWN, SDLK_a);
    PushText("a");
    PushKey(SDL_KEYDOWN, SDLK_a, true);
    // e-acute stays (Latin-1); the euro sign, a stray continuation byte and a NUL are dropped
    PushText("\xC3\xA9\xE2\x82\xAC\x80\xC0\x80");
    PushKey(SDL_KEYUP, SDLK_a);
    PushKey(SDL_KEYDOWN, SDLK_RETURN);
    PushKey(SDL_KEYDOWN, SDLK_BACKSPACE);
    PushKey(SDL_KEYDOWN, SDLK_UNKNOWN);

    struct Expected {
        WindowMessage id;
        WParam wParam;
        LParam lParam;
    } expected[] = {
        {WindowMessage::KeyDown, 'A', 0},
        {WindowMessage::Char, 'a', 0},
        {WindowMessage::KeyDown, 'A', kKeyRepeatFlag},
        {WindowMessage::Char, 0xE9, 0},
        {WindowMessage::KeyUp, 'A', 0},
        {WindowMessage::KeyDown, 13, 0},
        {WindowMessage::Char, 13, 0},
        {WindowMessage::KeyDown, 8, 0},
        {WindowMessage::Char, 8, 0},
    };
    const std::vector<Message> taken = Drain();
    ASSERT_EQ(taken.size(), std::size(expected));
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].window, window);
        EXPECT_EQ(taken[i].id, expected[i].id) << i;
        EXPECT_EQ(taken[i].wParam, expected[i].wParam) << i;
        EXPECT_EQ(taken[i].lParam, expected[i].lParam) << i;
    }
}

TEST_F(MessagesTest, MouseCarriesButtonFlagsAndClientCoordinates) {
    SDL_Event e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = WindowId();
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 12;
    e.button.y = 34;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = WindowId();
    e.motion.x = 300;
    e.motion.y = 190;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.windowID = WindowId();
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);

    const std::vector<Message> taken = Drain();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].id, WindowMessage::RightButtonDown);
    EXPECT_EQ(taken[0].wParam, WParam(kMouseRight));
    EXPECT_EQ(LowWord(taken[0].lParam), 12);
    EXPECT_EQ(HighWord(taken[0].lParam), 34);
    EXPECT_EQ(taken[1].id, WindowMessage::MouseMove);
    EXPECT_EQ(taken[1].wParam, WParam(kMouseRight)); // still held
    EXPECT_EQ(LowWord(taken[1].lParam), 300);
    EXPECT_EQ(HighWord(taken[1].lParam), 190);
    EXPECT_EQ(taken[2].id, WindowMessage::RightButtonUp);
    EXPECT_EQ(taken[2].wParam, WParam(0));
}

TEST_F(MessagesTest, WindowEventsBecomeActivateSizeAndClose) {
    auto push = [&](Uint8 event, int data1 = 0, int data2 = 0) {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = WindowId();
        e.window.event = event;
        e.window.data1 = data1;
        e.window.data2 = data2;
        SDL_PushEvent(&e);
    };
    push(SDL_WINDOWEVENT_MINIMIZED);
    push(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 0);
    push(SDL_WINDOWEVENT_CLOSE);

    const std::vector<Message> taken = Drain();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].id, WindowMessage::Activate);
    EXPECT_EQ(UnsignedHighWord(taken[0].wParam), 1u); // minimised
    EXPECT_EQ(taken[1].id, WindowMessage::Size);
    EXPECT_EQ(LowWord(taken[1].lParam), 640);
    EXPECT_EQ(HighWord(taken[1].lParam), 0);
    EXPECT_EQ(taken[2].id, WindowMessage::Close);
}

TEST_F(MessagesTest, PostedMessagesReachTheProcedureButQuitDoesNot) {
    delivered.clear();
    PostWindowMessage(window, WindowMessage::KeyDown, kKeyF2, 0);
    PostQuit(3);
    Message m;
    ASSERT_TRUE(TakeMessage(m));
    DeliverMessage(m);
    ASSERT_TRUE(TakeMessage(m));
    EXPECT_EQ(m.id, WindowMessage::Quit);
    EXPECT_EQ(m.wParam, WParam(3));
    DeliverMessage(m);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].id, WindowMessage::KeyDown);
    EXPECT_EQ(delivered[0].wParam, WParam(kKeyF2));

    // A window that is gone is not called.
    PlatformWindow* gone = window;
    PostWindowMessage(gone, WindowMessage::KeyUp, kKeyF2, 0);
    ASSERT_TRUE(CloseGLWindow(window).empty());
    window = nullptr;
    ASSERT_TRUE(TakeMessage(m));
    DeliverMessage(m);
    EXPECT_EQ(delivered.size(), 1u);
    WindowDesc desc;
    desc.messageOnly = true;
    desc.procedure = &RecordingProcedure;
    const OpenedWindow opened = OpenGLWindow(desc, PixelFormat());
    window = opened.window; // for TearDown
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(opened.context, nullptr); // message-only windows have no context
}

TEST(OpenGLWindow, NamesTheStepThatFailed) {
    struct Case {
        const char* name;
        WindowProcedure procedure;
        int colorBits;
        WindowStep failed;
    } cases[] = {
        {"no procedure", nullptr, 32, WindowStep::Window},
        {"no colour", &RecordingProcedure, 0, WindowStep::FormatChoice},
    };
    for (const Case& c : cases) {
        delivered.clear();
        WindowDesc desc;
        desc.clientWidth = 64;
        desc.clientHeight = 48;
        desc.procedure = c.procedure;
        PixelFormat format;
        format.colorBits = c.colorBits;
        const OpenedWindow opened = OpenGLWindow(desc, format);
        EXPECT_EQ(opened.failed, c.failed) << c.name;
        EXPECT_EQ(opened.window, nullptr) << c.name;
        EXPECT_EQ(opened.context, nullptr) << c.name;
        EXPECT_TRUE(delivered.empty()) << c.name; // no Create for a window that never was
    }
}
