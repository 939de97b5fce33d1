#pragma once

namespace Sonvia::UI::Controls {

// The file chooser's wildcard for the pictures and movies a scene shows, as
// GTK reads it. GTK matches a pattern in its own letter case, so each one
// also stands in capitals: "PHOTO.JPG" is offered as "photo.jpg" is.
inline constexpr const wchar_t* PictureFileTypes =
    L"All Supported Files (*.swf;*.jpg;*.png;*.gif;*.flv)|"
    L"*.swf;*.SWF;*.jpg;*.JPG;*.png;*.PNG;*.gif;*.GIF;*.flv;*.FLV|"
    L"Flash files (*.swf)|*.swf;*.SWF|JPEG files (*.jpg)|*.jpg;*.JPG|PNG files (*.png)|*.png;*.PNG|"
    L"GIF files (*.gif)|*.gif;*.GIF|Flash Video files (*.flv)|*.flv;*.FLV";

}  // namespace Sonvia::UI::Controls
