#include "app/EvalRender.h"

#include <cstdio>
#include <string>

#include "Operators/Bitmap/PngCodec.h"
#include "Operators/Render/FboTarget.h"
#include "Operators/Render/RenderOperator.h"
#include "Operators/Render/RenderReadback.h"
#include "app/DemoSession.h"
#include "app/Driver.h"
#include "app/ExitStatus.h"
#include "core/DemoContext.h"
#include "platform/GlStartup.h"

namespace lantern {

namespace {

struct EvalContext {
    DemoSession* session = nullptr;
    int opened = -1; // not tried yet
};
EvalContext evalContext;

} // namespace

EvalSessionScope::EvalSessionScope(DemoSession& session) {
    evalContext = EvalContext{&session, -1};
}

EvalSessionScope::~EvalSessionScope() {
    evalContext = EvalContext{};
}

// A hidden window of the screen size with the demo's GL ready. It lives
// as long as the session: the operators delete their GL objects when the
// demo goes, after the eval printed, and need the context then.
bool openEvalContext() {
    if (evalContext.opened != -1) return evalContext.opened == 1;
    if (!evalContext.session) {
        printError("eval: no demo is being evaluated");
        return false;
    }
    evalContext.opened = 0;
    DisplaySettings settings = defaultDisplaySettings();
    settings.width = demoContext().width();
    settings.height = demoContext().height();
    settings.fullScreen = false;
    WindowConfig config;
    config.pace = false;
    config.visible = false;
    std::string error;
    if (openHeadlessGl(evalContext.session->window(), settings, config, error)) {
        evalContext.opened = 1;
        return true;
    }
    // The entry-point message ends in a newline of its own.
    if (!error.empty() && error.back() == '\n') error.pop_back();
    printError("eval: " + error);
    return false;
}

namespace {

bool writeOutput(const Bitmap& output, const EvalRequest& request) {
    std::string error;
    if (output.empty() || !writePngFile(output, request.outPath, error)) {
        printError(request.outPath + ": " +
                   (output.empty() ? "the operator has no picture to write" : error));
        return false;
    }
    std::fprintf(request.out, "render %d x %d -> %s\n", output.width(), output.height(),
                 request.outPath.c_str());
    return true;
}

} // namespace

EvalResult evalRender(Operator& op, const EvalRequest& request) {
    auto* render = dynamic_cast<RenderOperator*>(&op);
    if (!render) return EvalResult::NotMine;
    if (request.outPath.empty()) {
        printError("eval: a render result is written as a PNG: give --out FILE.png");
        return EvalResult::Failed;
    }
    const Vector2Int screen{demoContext().width(), demoContext().height()};
    if (!openEvalContext()) return EvalResult::Failed;
    Bitmap output = readRenderOutput(*render, screen);
    // The operators' own GL objects go with the demo, after this returns;
    // the pool's go now, while the context exists.
    releaseRenderResources();
    return writeOutput(output, request) ? EvalResult::Done : EvalResult::Failed;
}

} // namespace lantern
