CustomAction
Name  "Parametrized"
CustomType  0
ParametrizedAction
Action
ControlNode
ControlType  2
ParametrizedAction
Action
ParametrizedAction
Action
StandartAction
AUID  1027
Type  23
Type  4
SubAction  0
ResultReceiver  1026
Next
Count  1
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
ActionType  6
Preprocessing  1
Type  4
StandartAction
AUID  1026
Type  4
Type  2
Value  0
SubAction  0
ResultReceiver  1020
SAData
SASimpleData
Options  -1
Next
Count  1
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
ActionType  2
Preprocessing  1
Type  2
Value  0
StandartAction
AUID  1020
Type  2
Type  3
Value  0
SubAction  0
Next
Count  3
ActionList
Options  1
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
ParametrizedAction
Action
StandartAction
AUID  1022
Type  23
Type  4
SubAction  0
ResultReceiver  1021
Next
Count  1
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
ActionType  4
Preprocessing  1
Type  4
StandartAction
AUID  1021
Type  4
Type  3
Value  0
SubAction  0
SAData
SAFireData
ActionType  30
AimingType  3
BurstType  2
TillDefeated  1
Next
Count  2
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
EventHandler
EventType  8
ParametrizedAction
ActionType  1
Preprocessing  1
Type  3
Value  0
StandartAction
AUID  1023
Type  1
Type  3
Value  0
SubAction  0
SAData
SAEventData
Exception  1
FailedAction  1021
Next
Count  0
ActionList
Options  2
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
StandartAction
AUID  1024
Type  26
Type  3
Value  0
SubAction  0
SAData
SALookAroundData
Time  2
Range  1.5708
Next
Count  1
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
ActionList
Options  3
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
StandartAction
AUID  1025
Type  17
Type  3
Value  0
SubAction  0
SAData
SASimpleData
Options  -1
Next
Count  1
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
ActionType  3
Preprocessing  1
Type  0
StandartAction
AUID  1028
Type  3
Type  3
Value  0
SubAction  0
Next
Count  1
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
