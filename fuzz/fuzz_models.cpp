// Feeds arbitrary bytes to prism's model and skin parsers (MD3, MD2, PCX and
// TGA) and to its skin path rules. They are pure functions, so their sources
// are built into this target directly.
#include <string>

#include "model_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string error;
    kelvor::prism::Md3Model md3;
    if (kelvor::prism::ParseMd3(data, size, md3, error))
        for (const kelvor::prism::Md3Surface &surface : md3.surfaces) kelvor::prism::Md3SkinFileName(surface.shaderPath);
    kelvor::prism::Md2Model md2;
    if (kelvor::prism::ParseMd2(data, size, md2, error))
        for (const std::string &skin : md2.skins) kelvor::prism::Md2SkinFileName(skin);
    kelvor::prism::RgbImage image;
    kelvor::prism::DecodePcx(data, size, image, error);
    kelvor::prism::DecodeTga(data, size, image, error);
    std::string text(reinterpret_cast<const char *>(data), size);
    kelvor::prism::Md3SkinFileName(text);
    kelvor::prism::Md2SkinFileName(text);
    kelvor::prism::UpperExtension(text);
    return 0;
}
