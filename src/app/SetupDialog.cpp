/*
 * Lets the user pick display settings in a borderless SDL window drawn with Dear ImGui on OpenGL
 * 2. runSetupDialog() opens the window, repeats step() until the outcome is no longer Running,
 * then reads the model. While running, step() takes events, lets the model rebuild its resolution
 * list and calls draw(), which lays out the columns and writes clicks into the model or outcome_.
 * close() undoes what open() got done but keeps the model, so its choices stay readable.
 */
#include "app/SetupDialog.h"

#include <GL/gl.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "platform/Window.h"

namespace lantern {

namespace {

// Used to measure the dialog's texts with the toolkit's current font.
float imguiTextWidth(const std::string& text) {
    return ImGui::CalcTextSize(text.c_str()).x;
}

DialogMetrics imguiMetrics() {
    const ImGuiStyle& style = ImGui::GetStyle();
    DialogMetrics m;
    m.framePaddingX = style.FramePadding.x;
    m.innerSpacingX = style.ItemInnerSpacing.x;
    m.frameHeight = ImGui::GetFrameHeight();
    m.scrollbarWidth = style.ScrollbarSize;
    m.lineHeight = ImGui::GetTextLineHeightWithSpacing();
    m.textHeight = ImGui::GetTextLineHeight();
    return m;
}

} // namespace

std::vector<DisplayModeInfo> sdlDisplayModes() {
    std::vector<DisplayModeInfo> out;
    // A negative count, SDL's error result, leaves the list empty; a mode that cannot be read ends
    // it with those read so far.
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0) break;
        // Bytes times 8, not SDL's own bit depth: a format with 24 colour bits stored in 4 bytes
        // counts as 32, and the model offers only 32-bit modes.
        out.push_back({m.w, m.h, static_cast<int32_t>(SDL_BYTESPERPIXEL(m.format) * 8)});
    }
    return out;
}

SetupDialog::SetupDialog() = default;

SetupDialog::~SetupDialog() {
    close();
}

bool SetupDialog::open(int width, int height) {
    close();
    requestedWidth_ = width;
    requestedHeight_ = height;
    outcome_ = Outcome::Running;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    // Set only after SDL_InitSubSystem() worked: SDL counts these calls, and close() must give
    // back exactly one.
    videoStarted_ = true;
    // The model's constructor already asks for the display modes, since full screen is its
    // default, so video must be running by now.
    model_ = std::make_unique<SetupDialogModel>(sdlDisplayModes);

    // Attributes apply to windows created later, so they come before SDL_CreateWindow(). The
    // OpenGL 2 backend draws with the fixed-function pipeline, which needs the compatibility
    // profile.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow(kWindowCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    if (!window_) {
        // Copied before close(), whose own SDL calls could replace the message.
        error = SDL_GetError();
        close();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = SDL_GetError();
        close();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    SDL_RaiseWindow(window_);

    IMGUI_CHECKVERSION();
    imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window_, context_);
    ImGui_ImplOpenGL2_Init();
    return true;
}

// Takes things down in the reverse order of open(). Each part is checked and then cleared, so a
// half-finished open() or a second call does no harm.
void SetupDialog::close() {
    if (imgui_) {
        ImGui::SetCurrentContext(imgui_);
        if (context_) SDL_GL_MakeCurrent(window_, context_);
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(imgui_);
        imgui_ = nullptr;
    }
    if (context_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }
}

// Without a window, or once ended, this only repeats the outcome. Keys and closing the window end
// the dialog before drawing; a button click is returned after its frame is shown.
SetupDialog::Outcome SetupDialog::step() {
    if (!window_ || outcome_ != Outcome::Running) return outcome_;
    ImGui::SetCurrentContext(imgui_);
    SDL_GL_MakeCurrent(window_, context_);

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            outcome_ = Outcome::Exit;
        } else if (event.type == SDL_KEYDOWN) {
            SDL_Keycode k = event.key.keysym.sym;
            // Read straight from SDL, so the keys work whichever control has the focus. The queue
            // is still emptied: Enter followed by Escape in one round gives Exit.
            if (k == SDLK_RETURN || k == SDLK_KP_ENTER) outcome_ = Outcome::Start;
            if (k == SDLK_ESCAPE) outcome_ = Outcome::Exit;
        } else if (event.type == SDL_MOUSEMOTION) {
            haveMouse_ = true;
            mouseX_ = float(event.motion.x);
            mouseY_ = float(event.motion.y);
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) {
            haveMouse_ = false;
        }
        ImGui_ImplSDL2_ProcessEvent(&event);
    }
    if (outcome_ != Outcome::Running) return outcome_;

    model_->refreshResolutions();
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The pointer as the window's own motion events report it, so that the
    // dialog follows the mouse even where the window system does not give
    // a borderless window the focus.
    if (haveMouse_) ImGui::GetIO().MousePos = ImVec2(mouseX_, mouseY_);
    ImGui::NewFrame();
    draw();
    ImGui::Render();

    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0.06f, 0.06f, 0.08f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    // Before the swap, after which the back buffer's contents are undefined.
    if (keepPictures_) keepPicture(w, h);
    SDL_GL_SwapWindow(window_);
    return outcome_;
}

// Paints into the current ImGui window at absolute positions, so it runs after layout_ is filled
// and between Begin() and End().
void SetupDialog::drawBanner() {
    const float width = layout_.width, banner = layout_.bannerHeight;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImVec2 a(0, 0), b(width, banner);
    dl->AddRectFilledMultiColor(a, b, IM_COL32(12, 14, 40, 255), IM_COL32(60, 30, 20, 255),
                                IM_COL32(90, 50, 20, 255), IM_COL32(20, 18, 50, 255));
    // A string of paper lanterns hanging from a sagging line.
    const int count = 9;
    for (int i = 0; i < count; ++i) {
        // Spaced evenly between 24-pixel margins; u runs from about -1 to 1 across the width and y
        // follows a parabola, lowest on screen in the middle. At width 420 the first lantern is at
        // x = 24, y = 10.2 and the fifth at x = 210, y = 18.
        float x = 24.0f + i * (width - 48.0f) / (count - 1);
        float u = (x - width * 0.5f) / (width * 0.5f);
        float y = 8.0f + 10.0f * (1.0f - u * u);
        ImU32 warm = IM_COL32(255, 170 + 10 * (i % 3), 70, 255);
        dl->AddCircleFilled(ImVec2(x, y + 7), 11.0f, IM_COL32(255, 160, 60, 40));
        dl->AddCircleFilled(ImVec2(x, y + 7), 7.0f, IM_COL32(255, 170, 80, 90));
        dl->AddRectFilled(ImVec2(x - 4, y + 2), ImVec2(x + 4, y + 12), warm, 3.0f);
        if (i + 1 < count) {
            float x2 = 24.0f + (i + 1) * (width - 48.0f) / (count - 1);
            float u2 = (x2 - width * 0.5f) / (width * 0.5f);
            dl->AddLine(ImVec2(x, y), ImVec2(x2, 8.0f + 10.0f * (1.0f - u2 * u2)),
                        IM_COL32(200, 190, 170, 120));
        }
    }
    const char* title = kWindowCaption;
    ImVec2 size = ImGui::CalcTextSize(title);
    dl->AddText(ImVec2(width - size.x - 8, banner - size.y - 2), IM_COL32(255, 236, 200, 230), title);
}

void SetupDialog::draw() {
    SetupDialogModel& m = *model_;
    controls_.clear();
    auto remember = [this](const std::string& name) {
        ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
        controls_[name] = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    };

    // Columns as wide as their texts in the font in use; the window grows
    // when they need more room than it has.
    DialogTexts texts;
    texts.lines = {m.resolutionLines(), m.aspectLines(), m.qualityLines(), m.samplingLines()};
    // The minimum is the size open() was asked for, not the current window size, so the window can
    // shrink again once the texts need less room.
    layout_ = layoutSetupDialog(imguiTextWidth, texts, imguiMetrics(), float(requestedWidth_),
                                float(requestedHeight_));
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w != int(std::ceil(layout_.width)) || h != int(std::ceil(layout_.height)))
        SDL_SetWindowSize(window_, int(std::ceil(layout_.width)), int(std::ceil(layout_.height)));
    const SetupDialogLayout& L = layout_;

    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(L.width, L.height));
    ImGui::Begin("setup", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground);
    drawBanner();

    auto list = [&](const char* label, const char* id, float x, float w,
                    const std::vector<std::string>& lines, int selected, const std::string& prefix) {
        int chosen = -1;
        ImGui::SetCursorPos(ImVec2(x, L.labelTop));
        ImGui::TextUnformatted(label);
        remember(std::string("label:") + label);
        ImGui::SetCursorPos(ImVec2(x, L.listTop));
        if (ImGui::BeginListBox(id, ImVec2(w, L.listHeight))) {
            for (size_t i = 0; i < lines.size(); ++i) {
                ImGui::PushID(int(i));
                if (ImGui::Selectable(lines[i].c_str(), int(i) == selected)) chosen = int(i);
                // Only when the list first appears; doing it in later frames would undo the user's
                // scrolling.
                if (int(i) == selected && ImGui::IsWindowAppearing()) ImGui::SetScrollHereY();
                ImGui::PopID();
                remember(prefix + std::to_string(i));
            }
            ImGui::EndListBox();
        }
        return chosen;
    };

    int c;
    // Goes through selectResolution() because a picked size must also be marked as chosen, to be
    // looked for again after a rebuild.
    if ((c = list("Resolution", "##resolution", L.lists[0].x, L.lists[0].w, m.resolutionLines(),
                  m.resolutionLine(), "resolution:")) >= 0)
        m.selectResolution(c);
    if ((c = list("AspectRatio", "##aspect", L.lists[1].x, L.lists[1].w, m.aspectLines(), m.aspectLine,
                  "aspect:")) >= 0)
        m.aspectLine = c;
    if ((c = list("Quality", "##quality", L.lists[2].x, L.lists[2].w, m.qualityLines(), m.qualityLine,
                  "quality:")) >= 0)
        m.qualityLine = c;
    if ((c = list("Sampling", "##sampling", L.lists[3].x, L.lists[3].w, m.samplingLines(), m.samplingLine,
                  "sampling:")) >= 0)
        m.samplingLine = c;

    ImGui::SetCursorPos(ImVec2(L.right.x, L.listTop));
    bool full = m.fullScreen;
    if (ImGui::Checkbox("FullScreen", &full)) m.toggleFullScreen();
    remember("FullScreen");
    // The 15 here and the 6 below repeat the spacing layoutSetupDialog() reserves for this column,
    // so they must change together. With listTop 66, frame height 19 and button height 24, start
    // is at 100, exit at 130 and the column ends at 154.
    const float startTop = L.listTop + ImGui::GetFrameHeight() + 15;
    ImGui::SetCursorPos(ImVec2(L.right.x, startTop));
    if (ImGui::Button("start", ImVec2(L.right.w, L.buttonHeight))) outcome_ = Outcome::Start;
    remember("start");
    ImGui::SetCursorPos(ImVec2(L.right.x, startTop + L.buttonHeight + 6));
    if (ImGui::Button("exit", ImVec2(L.right.w, L.buttonHeight))) outcome_ = Outcome::Exit;
    remember("exit");
    ImGui::End();
}

void SetupDialog::keepPicture(int width, int height) {
    picture_.resize(size_t(width) * size_t(height) * 4);
    pictureWidth_ = width;
    pictureHeight_ = height;
    // Rows must be packed tightly to fit the buffer: with an alignment of 8, a row of 421 pixels
    // (1684 bytes) would take 1688.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture_.data());
    // Top row first.
    const size_t row = size_t(width) * 4;
    // OpenGL gives the bottom row first, so row y trades places with row height - 1 - y. With 5
    // rows, 0 and 4 then 1 and 3 are swapped, and row 2 stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(picture_.begin() + y * row, picture_.begin() + (y + 1) * row,
                         picture_.begin() + (height - 1 - y) * row);
}

// The settings are written only for "start", the error only when the dialog cannot open.
bool runSetupDialog(DisplaySettings& settings, std::string& error) {
    SetupDialog dialog;
    if (!dialog.open()) {
        error = dialog.error;
        return false;
    }
    SetupDialog::Outcome outcome;
    while ((outcome = dialog.step()) == SetupDialog::Outcome::Running)
        SDL_Delay(10);
    if (outcome == SetupDialog::Outcome::Start) settings = dialog.model().result();
    return outcome == SetupDialog::Outcome::Start;
}

} // namespace lantern
