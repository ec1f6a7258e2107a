// Described models as zone assets: the "xmodel" record a model description
// stands for, holding what the model code derives from the loose files the
// model compiler writes for it (skeleton with its base pose, hit volumes,
// surfaces of every level of detail, collision surfaces, bounds), so that a
// fast-file run gets the same model as a run from the loose files.
#pragma once

#include <string>
#include <vector>

#include "tools/modelwriter/modelwriter.h"
#include "tools/zonewriter/zonewriter.h"

namespace mw
{
// The record description and the bytes its pointers name. Material links
// are left to the caller (`materialNames` gives each surface's full name,
// "mc/" and the description's name); physics links are left null.
struct ZoneModel
{
    ZwXModelDesc desc;
    std::string name;
    std::vector<std::string> boneNames;
    std::vector<std::string> materialNames;
    std::string physPreset, physConstraints;   // the description's names (empty: none)
};

// False with the reason in *error for what the model code would refuse
// (a description of pieces, more than 127 bones, more than 255 surfaces,
// a surface count that does not match its level's materials). `out` must
// stay where it is while its description is in use: the description's texts
// point into it.
bool ZoneModelFromSource(const ModelSource &source, const std::string &name, ZoneModel *out, std::string *error);

// The zone writer's hook for "xmodel <name> <description file>" lines: the
// model added to the zone. Each surface's material is the zone's material
// of that name when one was described before it, otherwise a record that
// asks the database for the material of that name from another zone (the
// default material when no zone has it); a physics preset or constraints
// name is asked for the same way.
bool AddDescribedXModel(ZwZone *zone, const char *name, const std::string &text, std::string *error);
} // namespace mw
