// A readable account of an actor model (bones, named points, parts and
// their levels, materials, speeds, animations, the state table) and, with
// the check, the data traps that make a model misbehave without any error:
// a missing Attach member (objects hang upside down), unnamed speeds (0),
// animations without their header member, levels or material lists
// missing, skin weights on unknown bones.
#pragma once
#include <string>
#include <vector>

class ActorModel;

struct ModelReport {
  std::vector<std::string> lines;
  std::vector<std::string> problems;  // empty: the model passes the check
};

ModelReport DescribeActorModel(ActorModel& model, bool check);
