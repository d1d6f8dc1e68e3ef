// IconFile: the images of an .ico file, checked, and the resources that
// make them a group icon of an executable.
//
// The file:
//   offset 0   2 bytes   reserved, 0
//   offset 2   2 bytes   type, 1 for an icon
//   offset 4   2 bytes   count of images
//   offset 6   16 bytes per image: width, height (1 byte each, 0 for 256),
//              colour count, reserved, planes (2), bits per pixel (2),
//              the image's size (4) and its file offset (4)
// Each image is a PNG file, or a device-independent bitmap without its
// file header (a BITMAPINFOHEADER whose height counts the colour rows and
// the mask rows below them, the palette, the colour rows, the mask rows).
//
// In an executable, each image is an RT_ICON resource of its own (by ID)
// and the group, RT_GROUP_ICON, repeats the file's header and its entries
// with each image's resource ID (2 bytes) in place of its file offset.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sfx {

struct IconImage {
    std::uint32_t width;  // 1 to 256
    std::uint32_t height;
    std::uint8_t colourCount;
    std::uint16_t planes;
    std::uint16_t bitsPerPixel;
    std::vector<std::uint8_t> bytes;  // the PNG file or the bitmap
};

// Icons take images of 16 to 256 pixels on a side.
inline constexpr std::uint32_t kSmallestIcon = 16;
inline constexpr std::uint32_t kLargestIcon = 256;

// The images of an .ico file; throws un::exception (module "mksfx") for a
// file that is not a well-formed icon of images from 16 to 256 pixels.
std::vector<IconImage> readIconFile(std::span<const std::uint8_t> file);

// The RT_GROUP_ICON record of images whose RT_ICON resources have the IDs
// firstId, firstId + 1, ...
std::vector<std::uint8_t> groupIconRecord(const std::vector<IconImage>& images, std::uint16_t firstId);

// What a group icon record lists of each image.
struct GroupIconEntry {
    std::uint32_t width;
    std::uint32_t height;
    std::uint16_t id;
};
std::vector<GroupIconEntry> readGroupIconRecord(std::span<const std::uint8_t> record);

}  // namespace sfx
