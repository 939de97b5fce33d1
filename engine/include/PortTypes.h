#pragma once

// The built-in port type numbers. The global types share one buffer per
// type and are never connected by hand.
enum PortTypeNumber : int {
    PORT_TYPE_SAMPLE_RATE_GLOBAL = 1,
    PORT_TYPE_RQD_MIC_CONFIG_GLOBAL = 2,
    PORT_TYPE_DYN_ROOM_GAIN_ADJ_GLOBAL = 3,
    PORT_TYPE_SOURCE_GAIN_GLOBAL = 4,
    PORT_TYPE_HEAD_TRACK_GLOBAL = 5,
    PORT_TYPE_SOURCE_POSITION = 8,
    PORT_TYPE_SINGLE_BUFFER = 10,
    PORT_TYPE_RING_BUFFER = 20,
    PORT_TYPE_ISENSE_HT = 30,
};
