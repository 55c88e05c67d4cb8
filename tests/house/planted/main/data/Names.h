#pragma once
// A header of the data layer.
