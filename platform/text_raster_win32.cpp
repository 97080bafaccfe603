// The text rasteriser of the offscreen framebuffer on Windows: GDI draws the text with TextOutA
// in the System font, the font of a fresh device context, exactly as the window does, so the
// batch program's pictures show the window's texts. The text goes white on black into a 32-bit
// device-independent bitmap as large as the text's extent, and every lit pixel is ink.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/text_raster.h"

bool text_raster(const char* text, int length, text_bitmap* out)
{
    *out = text_bitmap{};
    if (length < 0)
        length = 0;
    HDC context = CreateCompatibleDC(nullptr);
    if (context == nullptr)
        return false;
    SIZE size{0, 0};
    if (length > 0)
        GetTextExtentPoint32A(context, text, length, &size);
    TEXTMETRICA metrics;
    out->width = static_cast<int>(size.cx);
    out->height = GetTextMetricsA(context, &metrics) ? static_cast<int>(metrics.tmHeight) : 0;
    out->ink.assign(static_cast<size_t>(out->width) * out->height, 0);
    if (out->width > 0 && out->height > 0) {
        BITMAPINFO info;
        memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = out->width;
        info.bmiHeader.biHeight = -out->height;   // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(context, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr || bits == nullptr) {
            DeleteDC(context);
            return false;
        }
        HGDIOBJ previous = SelectObject(context, bitmap);
        SetTextColor(context, RGB(255, 255, 255));
        SetBkColor(context, RGB(0, 0, 0));
        TextOutA(context, 0, 0, text, length);
        GdiFlush();
        const auto* pixel = static_cast<const uint32_t*>(bits);
        for (size_t i = 0; i < out->ink.size(); ++i)
            out->ink[i] = (pixel[i] & 0xFFFFFF) != 0 ? 1 : 0;
        SelectObject(context, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(context);
    return true;
}

int text_line_height()
{
    HDC context = CreateCompatibleDC(nullptr);
    if (context == nullptr)
        return 0;
    TEXTMETRICA metrics;
    const int height = GetTextMetricsA(context, &metrics) ? static_cast<int>(metrics.tmHeight) : 0;
    DeleteDC(context);
    return height;
}
