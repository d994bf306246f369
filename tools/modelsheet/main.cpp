// bw_modelsheet: renders the archive's models with the program's own 3DS reader and mesh
// drawing, headless, and adds one row per model (three views) under the pictures of the
// contact sheet; optionally writes every view large for a closer look.
//   bw_modelsheet --archive <file.dat> [--sheet-in <pictures.png> --sheet-out <sheet.png>]
//                 [--views <folder>]
// Always uses SDL's offscreen video driver. Without OpenGL the sheet is written without
// the model rows and a warning. Needs the render library and the generator's pictures.
#include "data/DRZipFile.h"
#include "render/DR3DSModel.h"
#include "render/GLObjects.h"
#include "tools/datagen/Codec.h"
#include "tools/datagen/Draw.h"
#include "tools/datagen/Lettering.h"
#include "tools/modelsheet/ModelRenderer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using datagen::Image;

namespace {

const char* const kModels[] = {"carrier.3ds", "zero.3ds", "wildcat.3ds"};
const ModelRenderer::View kSheetViews[] = {ModelRenderer::kPortBow, ModelRenderer::kPortSide,
                                           ModelRenderer::kAbove};

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WriteIfChanged(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (std::filesystem::exists(path) && ReadFile(path) == bytes) return true;
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

struct Row {
    std::string name;
    std::vector<Image> views;
};

// The pictures' sheet with a row per model beneath: three views side by side, labelled.
Image AddRows(const Image& sheet, const std::vector<Row>& rows) {
    const int pad = 8, label = 18;
    const int width = std::max(sheet.width, 1664);
    const int cell = (width - 4 * pad) / 3;
    int cellHeight = 0;
    for (const Row& r : rows)
        for (const Image& v : r.views)
            cellHeight = std::max(cellHeight, int(std::lround(float(v.height) * cell / v.width)));
    const int rowHeight = cellHeight + label + 2 * pad;
    Image out(width, sheet.height + int(rows.size()) * rowHeight, 3);
    out.Fill(datagen::Rgb(40, 40, 44));
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x)
            out.Set(x, y, sheet.Get(x, y));
    datagen::Lettering font("DejaVu Sans:bold");
    font.SetSize(12, 12);
    Image text(out.width, out.height, 1);
    for (size_t r = 0; r < rows.size(); ++r) {
        const int top = sheet.height + int(r) * rowHeight + pad;
        for (size_t v = 0; v < rows[r].views.size(); ++v) {
            const Image& view = rows[r].views[v];
            const int h = int(std::lround(float(view.height) * cell / view.width));
            const Image thumb = datagen::Resize(view, cell, h);
            const int left = pad + int(v) * (cell + pad);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < cell; ++x)
                    out.Set(left + x, top + y, thumb.Get(x, y));
            const std::string caption = rows[r].name + "  (" + ModelRenderer::ViewName(kSheetViews[v]) + ")";
            const float tw = font.Measure(caption);
            font.Draw(text, caption, left + std::max(0.0f, (cell - tw) / 2),
                      float(top + cellHeight + label - 4));
        }
    }
    datagen::FillMask(out, text, datagen::Rgb(235, 235, 235));
    return out;
}

int Run(const std::string& archivePath, const std::string& sheetIn, const std::string& sheetOut,
        const std::string& views) {
    Image sheet;
    if (!sheetIn.empty()) {
        std::string error;
        if (!datagen::DecodePicture(ReadFile(sheetIn), sheet, error)) {
            std::fprintf(stderr, "bw_modelsheet: %s: %s\n", sheetIn.c_str(), error.c_str());
            return 1;
        }
    }
    std::vector<Row> rows;
    ModelRenderer renderer(1280, 720, 2);
    if (!renderer.Valid()) {
        std::fprintf(stderr, "bw_modelsheet: warning: no OpenGL (%s); the sheet has no model renders\n",
                     renderer.Error().c_str());
    } else {
        DRZipFile archive(archivePath.c_str());
        if (!views.empty()) std::filesystem::create_directories(views);
        for (const char* name : kModels) {
            std::unique_ptr<GLObjects> model(LoadModel(archive, name, 0));
            if (!model) {
                std::fprintf(stderr, "bw_modelsheet: %s is missing from %s\n", name, archivePath.c_str());
                return 1;
            }
            Row row{name, {}};
            const std::string stem = std::string(name).substr(0, std::strlen(name) - 4);
            for (int v = 0; v < ModelRenderer::kViewCount; ++v) {
                const auto view = ModelRenderer::View(v);
                Image picture = renderer.Render(*model, view);
                if (!views.empty()) {
                    std::string file = views + "/" + stem + "-" + ModelRenderer::ViewName(view) + ".png";
                    std::replace(file.begin() + long(views.size()), file.end(), ' ', '-');
                    if (!WriteIfChanged(file, datagen::EncodePng(picture))) {
                        std::fprintf(stderr, "bw_modelsheet: cannot write %s\n", file.c_str());
                        return 1;
                    }
                }
                if (std::find(std::begin(kSheetViews), std::end(kSheetViews), view) != std::end(kSheetViews))
                    row.views.push_back(std::move(picture));
            }
            rows.push_back(std::move(row));
        }
    }
    if (!sheetOut.empty() && !WriteIfChanged(sheetOut, datagen::EncodePng(AddRows(sheet, rows)))) {
        std::fprintf(stderr, "bw_modelsheet: cannot write %s\n", sheetOut.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string archive, sheetIn, sheetOut, views;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--archive"))
            archive = argv[i + 1];
        else if (!std::strcmp(argv[i], "--sheet-in"))
            sheetIn = argv[i + 1];
        else if (!std::strcmp(argv[i], "--sheet-out"))
            sheetOut = argv[i + 1];
        else if (!std::strcmp(argv[i], "--views"))
            views = argv[i + 1];
    }
    if (archive.empty() || sheetIn.empty() != sheetOut.empty() || (sheetOut.empty() && views.empty())) {
        std::fprintf(stderr, "usage: bw_modelsheet --archive <file> [--sheet-in <png> --sheet-out <png>] "
                             "[--views <dir>]\n");
        return 2;
    }
    // Headless by design: the pictures never need a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    try {
        return Run(archive, sheetIn, sheetOut, views);
    } catch (const Exception& e) {
        std::fprintf(stderr, "bw_modelsheet: %s\n", e.message);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bw_modelsheet: %s\n", e.what());
        return 1;
    }
}
