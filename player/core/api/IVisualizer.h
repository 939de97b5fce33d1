#pragma once

#include "api/IComponent.h"

namespace Sonvia::API {

// The scene's visualizer as a component; its operations are those of
// IMovieVisualizer, which the core hands out under this id.
class IVisualizer : public IComponent {
public:
    SONVIA_INTERFACE(IID_IVisualizer, IComponent)
};

}  // namespace Sonvia::API
