// Feeds arbitrary bytes to prism's model and skin parsers (MD3, MD2, PCX and
// TGA) and to its skin path rules. They are pure functions, so their sources
// are built into this target directly.
#include <string>

#include "model_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string error;
    prism::Md3Model md3;
    if (prism::ParseMd3(data, size, md3, error))
        for (const prism::Md3Surface &surface : md3.surfaces) prism::Md3SkinFileName(surface.shaderPath);
    prism::Md2Model md2;
    if (prism::ParseMd2(data, size, md2, error))
        for (const std::string &skin : md2.skins) prism::Md2SkinFileName(skin);
    prism::RgbImage image;
    prism::DecodePcx(data, size, image, error);
    prism::DecodeTga(data, size, image, error);
    std::string text(reinterpret_cast<const char *>(data), size);
    prism::Md3SkinFileName(text);
    prism::Md2SkinFileName(text);
    prism::UpperExtension(text);
    return 0;
}
