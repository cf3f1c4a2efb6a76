#include "app/EvalScene.h"

#include <cstdio>
#include <string>

#include "Operators/Bitmap/PngCodec.h"
#include "Operators/Render/FboTarget.h"
#include "Operators/Render/RenderReadback.h"
#include "Operators/Scene/SceneToRender.h"
#include "app/EvalRender.h"
#include "app/ExitStatus.h"
#include "core/DemoContext.h"

namespace lantern {

EvalResult evalScene(Operator& op, const EvalRequest& request) {
    auto* scene = dynamic_cast<SceneOperator*>(&op);
    if (!scene) return EvalResult::NotMine;
    if (request.outPath.empty()) {
        printError("eval: a scene is drawn and written as a PNG: give --out FILE.png");
        return EvalResult::Failed;
    }
    const Vector2Int screen{demoContext().width(), demoContext().height()};
    if (!openEvalContext()) return EvalResult::Failed;
    Bitmap output;
    {
        // The node drawn as the root of a scene, as a clip of the demo would.
        SceneToRender toRender;
        toRender.addInput(scene);
        output = readRenderOutput(toRender, screen);
        scene->dependents.removeFirst(&toRender);
    }
    // The scene nodes' own GL objects go with the demo, after this returns;
    // the pool's go now, while the context exists.
    releaseRenderResources();
    std::string error;
    if (output.empty() || !writePngFile(output, request.outPath, error)) {
        printError(request.outPath + ": " + (output.empty() ? "the scene has no picture to write" : error));
        return EvalResult::Failed;
    }
    std::fprintf(request.out, "scene %d x %d -> %s\n", output.width(), output.height(),
                 request.outPath.c_str());
    return EvalResult::Done;
}

} // namespace lantern
