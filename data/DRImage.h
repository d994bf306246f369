// DRImage.h — a decoded picture of 8-bit pixels, top row first, rows unpadded.
// Pixels are RGBA with hasAlpha, one grey byte with isGrey, else RGB. Owned pixels
// come from malloc and are freed by the destructor. Needs nothing.
#pragma once

// Largest width or height a decoder accepts; bigger pictures are bad data. The fuzz
// build keeps it small so that a hostile header cannot make each run slow.
#ifdef BW_FUZZING
constexpr unsigned kMaxImageSide = 2048;
#else
constexpr unsigned kMaxImageSide = 16384;
#endif

class DRImage {
  public:
    DRImage(bool hasAlpha, bool isGrey, bool owned);
    virtual ~DRImage();

    DRImage(const DRImage&) = delete;
    DRImage& operator=(const DRImage&) = delete;

    int BytesPerPixel() const { return hasAlpha ? 4 : (isGrey ? 1 : 3); }

    // The mask's grey level (grey mask) or alpha (RGBA mask) becomes this image's
    // alpha. The mask has this image's size and may be this image itself; other
    // masks are ignored.
    void SetAlpha(const DRImage* mask);
    // Grey images only: RGBA with the grey level in all four channels.
    void ExpandGrey();
    // Grey images only: white RGBA with the grey level as alpha.
    void GreyToAlpha();

    // Replaces the pixels, freeing the old ones when owned; the image owns the new ones.
    void AttachPixels(unsigned char* newPixels);

    bool hasAlpha;
    bool isGrey;
    bool owned;
    unsigned char* pixels;
    int width;
    int height;
};
